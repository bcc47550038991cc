#pragma once

// The feed repositories' interface lives with the repositories; the feed holders reach it here.

#include "app/api/repositories/repository_base.h"
