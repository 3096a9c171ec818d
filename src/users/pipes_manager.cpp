// STAND-IN for the launcher channel; see pipes_manager.h.
#include "users/pipes_manager.h"

TPipesManager* PipesManager = nullptr;

bool TPipesManager::IsActive() const {
    return false;
}

void TPipesManager::WriteMessage(const QString&) {}

void TPipesManager::SendFmt(const QString&, const QString&) {}
