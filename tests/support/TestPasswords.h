// The passwords of the test servers' administrators, as the scripts that
// start the servers set them: scripts/test-passwords.sh, which
// tests/CMakeLists.txt reads into these macros.
#pragma once

namespace quarnel::testing {

// MariaDB's root.
inline constexpr const char* mariaDbPassword = QUARNEL_TEST_MARIADB_PASSWORD;
// Firebird's SYSDBA.
inline constexpr const char* firebirdPassword = QUARNEL_TEST_FIREBIRD_PASSWORD;
// Firebird's ZOE, whose password is not ASCII.
inline constexpr const char* umlautPassword = QUARNEL_TEST_UMLAUT_PASSWORD;

}  // namespace quarnel::testing
