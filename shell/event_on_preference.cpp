/*
 * Reads the stored switch once, at Start; later changes raise nothing here.
 */
#include "shell/event_on_preference.h"

#include "engine/io/prefs.h"

namespace shell {

void EventOnPreference::Start() {
    if (engine::Prefs::TryGetBool(key) == false) target.Invoke();
}

}  // namespace shell
