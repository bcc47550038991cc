#include "app/platform/signal_bridge.h"
