#pragma once

#include <QString>

namespace Platform {

// The computer's name as the platform reports it; empty when that fails.
QString ComputerName();

} // namespace Platform
