#include "guarded_call.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if !defined(_WIN32) || defined(_WIN64) || !defined(__i386__)
#error "the guard's registration is the 32-bit x86 one"
#endif

namespace {

// An exception registration as x86 Windows chains them from fs:0, with what the guard needs
// after it: the caller's frame pointer, where to tell of a crash, the x87 control word.
struct Registration {
    Registration* next;
    void* handler;
    DWORD savedEbp;
    Crash* crash;
    DWORD controlWord;
};
static_assert(sizeof(Registration) == 20);
static_assert(offsetof(Registration, savedEbp) == 8);
static_assert(offsetof(Registration, crash) == 12);
static_assert(offsetof(Registration, controlWord) == 16);
static_assert(offsetof(EXCEPTION_RECORD, ExceptionFlags) == 4);
static_assert((EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND) == 6);

struct Named {
    DWORD code;
    const char* name;
};
constexpr Named Names[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access violation"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
    {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
    {EXCEPTION_BREAKPOINT, "breakpoint"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point division by zero"},
    {EXCEPTION_FLT_INVALID_OPERATION, "invalid floating-point operation"},
    {0xE06D7363, "a C++ exception (Visual C++)"},
};

} // namespace

extern "C" {
int QvGuardedCall(int (*call)(void*), void* argument, Crash* crash);
// Called by the handler below while the exception is dispatched.
void QvGuardNote(const EXCEPTION_RECORD* record, const Registration* frame) {
    frame->crash->happened = true;
    frame->crash->code = record->ExceptionCode;
    frame->crash->address = record->ExceptionAddress;
}
}

// int QvGuardedCall(call, argument, crash), cdecl. Its frame, from the top down: the return
// address, ebp, ebx, esi, edi (the callee-saved registers, given back on either way out), then
// the registration, which fs:0 points to while `call` runs.
//
// The handler, cdecl (record, frame, context, dispatcher context): it leaves unwinding to
// others; for an exception it notes it, lets RtlUnwind unwind the frames inside the call (which
// may change any register, so nothing is kept in one across it), then leaves the dispatcher for
// good: esp at the registration, ebp as saved, to the recovery, which resets the x87 unit a
// crash may have left in any state.
__asm__(R"(
    .text
    .p2align 4
    .globl _QvGuardedCall
_QvGuardedCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $4, %esp
    fnstcw (%esp)
    pushl 16(%ebp)
    pushl %ebp
    pushl $_QvGuardHandler
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
QvGuardDone:
    popl %ecx
    movl %ecx, %fs:0
    addl $16, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
QvGuardRecover:
    fninit
    fldcw 16(%esp)
    cld
    xorl %eax, %eax
    jmp QvGuardDone

    .p2align 4
_QvGuardHandler:
    movl 4(%esp), %eax
    testl $6, 4(%eax)
    jz 1f
    movl $1, %eax
    ret
1:
    pushl 8(%esp)
    pushl 8(%esp)
    call _QvGuardNote
    addl $8, %esp
    pushl $0
    pushl 8(%esp)
    pushl $0
    pushl 20(%esp)
    call _RtlUnwind@16
    movl 8(%esp), %esp
    movl 8(%esp), %ebp
    jmp QvGuardRecover
)");

int GuardedCall(int (*call)(void*), void* argument, Crash& crash) {
    return QvGuardedCall(call, argument, &crash);
}

std::string CrashText(const Crash& crash) {
    const char* name = nullptr;
    for (const Named& n : Names) {
        if (n.code == crash.code) {
            name = n.name;
        }
    }
    char text[160];
    std::snprintf(text, sizeof text, "exception 0x%08lX%s%s%s at 0x%08lX", crash.code,
                  name != nullptr ? " (" : "", name != nullptr ? name : "",
                  name != nullptr ? ")" : "",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(crash.address)));
    return text;
}
