#pragma once
// Hands a page call of the application's own commands to the command dispatcher, with the page's
// reply as the call's responder.

#include "commands/dispatch/command_call.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

// False for a name no command answers: the reply is left untouched for the shell's "Command NAME
// not found". Otherwise the command owns the reply and answers it once.
bool dispatch_page_call(const commands::CommandContext& context, const platform::BridgeCall& call,
                        platform::BridgeReply& reply);

}  // namespace ondrel::app
