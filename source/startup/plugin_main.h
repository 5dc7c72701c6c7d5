// The module's entry and start-up: the API version check, the plugin root folder and the ordered
// registration of every plugin of the system.
#pragma once

#include <span>

#include "host/types.h"

extern "C" cinema::Int32 c4d_main(cinema::Int32 action, void* p1, void* p2, void* p3);

namespace cinema {

// Oldest host API version the module runs on.
inline constexpr Int32 kMinimumHostApiVersion = 2026000;

bool PluginStart();
void PluginEnd();

// One step of the start-up's registration table.
struct RegistrationStep {
    int step;              // its number in the start-up table
    const char* function;  // the registration function's name
    bool (*run)();
};

// The registrations of the plugins that this build holds, in the order of the start-up table.
std::span<const RegistrationStep> RegistrationSequence();
// Runs the steps in order and stops at the first that answers false; answers the last step's answer
// (true for an empty sequence).
bool RunRegistrations(std::span<const RegistrationStep> steps);

}  // namespace cinema
