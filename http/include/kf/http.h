#pragma once

// The HTTP download component and its socket layer.
#include "kf/http/errors.h"
#include "kf/http/http.h"
#include "kf/http/socket.h"
#include "kf/http/time_counter.h"
#include "kf/http/winsock.h"
