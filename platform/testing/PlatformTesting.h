#pragma once

// Only test targets (and the benchmark) include this header: it opens the Qt side of the platform
// to them, the widgets behind native controls, the Qt timer behind a timer, the surfaces that paint
// drawn controls, and answers to the save and print dialogs.

#include "NativeWidget.h"
#include "QtBridge.h"
#include "SurfaceWidget.h"
#include "testing/SaveFilesForTests.h"

#include <functional>

// Runs watch for every item a surface draws into its cached layer; an empty function stops it.
void WatchItemDrawsForTests(std::function<void(const SurfaceWidget*, const TControl*)> watch);
