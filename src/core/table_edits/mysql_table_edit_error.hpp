#pragma once
// The error a grid edit answers when MySQL or MariaDB refuses it.

#include "contracts/error.hpp"
#include "mywire/error.hpp"

namespace ondrel::table_edits {

// table_edit_constraint_failed "The database rejected one or more table edits.", followed by the
// server's message when the server reported the error (constraint, type, permission or any other
// refusal). A failure of the client itself (input/output, protocol, timeout) adds nothing: its
// text describes our side, not the user's edit.
AppError mysql_table_edit_error(const mywire::Error& error);

}  // namespace ondrel::table_edits
