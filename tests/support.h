// Shared helpers for tests on the virtual console.
#pragma once
#include <string>

#include "app/app.h"
#include "kit/kit.h"
#include "platform/virtual.h"

// A fresh virtual console, kit and application state.
void fresh();
