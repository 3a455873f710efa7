// The one backend record; a backend's install function fills it before anything runs.
#include "platform/backend.h"

Backend Platform;
