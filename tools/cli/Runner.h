#pragma once

struct Invocation;

// Runs a parsed invocation on its targets, one after another, and returns
// the program's exit code: the worst of the targets'.
int runInvocation(const Invocation &invocation);
