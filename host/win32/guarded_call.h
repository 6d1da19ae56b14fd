// A call under structured exception handling, as a player calls its plug-in's Init, Render and
// Quit: a crash inside it ends the call, not the program. 32-bit x86 Windows only.
//
// MinGW's GCC has no __try, so the guard is an exception registration of its own on the stack,
// in a few lines of assembly (guarded_call.cpp), as __try/__except (EXCEPTION_EXECUTE_HANDLER)
// lays it out: an exception that nothing inside the call handles unwinds the frames inside it
// (their own __finally blocks run) and resumes after the call, with the registers and the x87
// control word the call began with. Frames inside the call that handle an exception themselves
// keep doing so.
#pragma once

#include <windows.h>

#include <string>

// What ended a call that crashed.
struct Crash {
    bool happened = false;
    DWORD code = 0;                // the exception code: 0xC0000005 for an access violation
    const void* address = nullptr; // where it happened
};

// `call(argument)`'s result; 0 when it crashed, with `crash` filled (else left as it was).
int GuardedCall(int (*call)(void* argument), void* argument, Crash& crash);

// One phrase for the log: "exception 0xC0000005 (access violation) at 0x6FC81234"; the name
// only for the codes a crashing plug-in gives.
std::string CrashText(const Crash& crash);
