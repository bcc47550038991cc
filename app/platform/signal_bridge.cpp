#include "app/platform/signal_bridge.h"

#include "moc_signal_bridge.cpp"
