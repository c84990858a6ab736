#pragma once

// Only test targets (and the benchmark) include this header: it opens the Qt side of the platform
// to them, the widgets behind native controls, the Qt timer behind a timer, the surfaces that paint
// drawn controls, and the dialogs interface through which a test answers the save and print dialogs.

#include "NativeWidget.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "SurfaceWidget.h"
