# shellcheck shell=bash
# shellcheck disable=SC2034  # for the scripts that source this
# The passwords of the test servers' administrators: sourced by every script
# that starts or reaches one, and read by tests/CMakeLists.txt for the C++
# tests. They are the program's factory passwords (src/run/Settings.h), so
# that a run without a settings file reaches a test server.
mariadb_test_password=tulipcar
firebird_test_password=quillbone
# The second Firebird user's, ZOE: not ASCII, for names and passwords in
# UTF-8.
umlaut_test_password='Grüße-Ärger'
