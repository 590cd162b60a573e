#pragma once
// The run modes other than the self-test. Each runs to its end and answers the exit code.

namespace ondrel::app {

// The agent relay that an AI client starts as its child process ("mcp").
int run_mcp_shim();
// The small command-line client ("connections", "query", "schema", "search", "export", help words).
int run_agent_cli();
// The desktop application (any other first argument, or none).
int run_desktop_app();

}  // namespace ondrel::app
