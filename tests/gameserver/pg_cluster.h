#pragma once
// A throwaway PostgreSQL cluster for the tests, and the server fixture on a database of it.
#include <unistd.h>

#include <cstdlib>

#include "server_fixture.h"

namespace gstest {

// One cluster per test process; every test gets a database of its own, empty at first.
class PgCluster {
  public:
    static PgCluster& get() {
        static PgCluster c;
        return c;
    }
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    std::string newDatabase() {
        std::string name = numbered("t", ++count_);
        std::string cmd = "PGHOST=127.0.0.1 PGPORT=" + std::to_string(port_) +
                          " PGUSER=postgres psql -q -d postgres -c 'CREATE DATABASE " + name +
                          "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return "";
        return conn(name);
    }
    std::string conn(const std::string& db) const {
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=" + db;
    }
    ~PgCluster() {
        if (started_) std::system((std::string(TESSELLAR_PG_SCRIPT) + " stop " + dir_).c_str());
    }

  private:
    PgCluster() {
        // Below the ephemeral range (32768 and up), where a client socket may hold a port;
        // another port is tried when one is taken.
        for (int attempt = 0; attempt < 4 && !ok_; ++attempt) {
            port_ = 20000 + static_cast<int>((getpid() * 7 + attempt * 977) % 12000);
            dir_ = "/tmp/gs-pg-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            std::string cmd =
                std::string(TESSELLAR_PG_SCRIPT) + " start " + dir_ + " " + std::to_string(port_);
            ok_ = started_ = std::system(cmd.c_str()) == 0;
            if (!ok_)
                why_ =
                    "could not start a PostgreSQL cluster with " + cmd + " (see its output above)";
        }
    }
    int port_ = 0;
    int count_ = 0;
    std::string dir_;
    bool started_ = false;
    bool ok_ = false;
    std::string why_;
};

class OnPostgres : public ServerFixture {
  protected:
    std::unique_ptr<gs::Database> openDatabase() override {
        auto& c = PgCluster::get();
        if (!c.ok()) {
            skipReason = c.why();
            return nullptr;
        }
        conn_ = c.newDatabase();
        if (conn_.empty()) {
            skipReason = "could not create a test database";
            return nullptr;
        }
        config.database = conn_;
        return gs::openPostgres(conn_, 8);
    }
    std::string conn_;
};

}  // namespace gstest
