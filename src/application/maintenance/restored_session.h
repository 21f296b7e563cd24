#pragma once

#include "application/auth/auth_session.h"

#include <optional>

namespace almacenario {

class AuthApi;

enum class RestoredSessionProblem { UserMissing, UserInactive, RightsChanged };

// After a restore the accounts are those of the restored data. Says why `session` no longer
// matches them, or nothing when it still does. The system session has no stored account and
// always matches.
std::optional<RestoredSessionProblem> restored_session_problem(AuthApi& auth, const AuthSession& session);

}  // namespace almacenario
