/*
 * Compares a session with the account now stored and returns the first mismatch, testing
 * existence, then activity, then rights.
 */
#include "application/maintenance/restored_session.h"

#include "application/auth/auth_api.h"
#include "domain/errors.h"

namespace almacenario {

std::optional<RestoredSessionProblem> restored_session_problem(AuthApi& auth, const AuthSession& session) {
    if (session.user_id == 0) {
        return std::nullopt;
    }
    User user;
    try {
        user = auth.current_user(session);
    } catch (const NotFoundError&) {
        return RestoredSessionProblem::UserMissing;
    }
    if (!user.active) {
        return RestoredSessionProblem::UserInactive;
    }
    PermissionSet permissions;
    for (const Role& role : user.roles) {
        permissions.insert(role.permissions.begin(), role.permissions.end());
    }
    // Compares the union of all role permissions, so a right gained counts as much as one lost.
    if (permissions != session.permissions) {
        return RestoredSessionProblem::RightsChanged;
    }
    return std::nullopt;
}

}  // namespace almacenario
