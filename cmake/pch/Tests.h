// The test frameworks come on top of the common set in every test executable.
#pragma once

#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
