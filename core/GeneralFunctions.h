#pragma once

// The shared helpers of the service core in one include.
#include "LeadingNumber.h"
#include "TextHelpers.h"
#include "TimeStamp.h"
#include "TimeText.h"
#include "ValueText.h"
