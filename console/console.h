// The console toolkit and the shared text routines, for a caller that uses them all.
#pragma once

#include "console/field.h"
#include "console/frame.h"
#include "console/meter.h"
#include "console/text.h"
#include "console/window.h"
