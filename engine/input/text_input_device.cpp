/*
 * Keeps one process-wide device pointer, null until Install stores one; nothing here deletes it or
 * locks around it.
 */
#include "engine/input/text_input_device.h"

namespace engine {

namespace {
TextInputDevice*& installed() {
    static TextInputDevice* device = nullptr;
    return device;
}
}  // namespace

TextInputDevice* TextInputDevice::current() {
    return installed();
}

void TextInputDevice::Install(TextInputDevice* device) {
    installed() = device;
}

}  // namespace engine
