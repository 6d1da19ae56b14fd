// A 32-bit Windows program that touches what a Wine without 32-bit Linux system calls must get
// right for the project's tests: each thread's own TEB through %fs, thread-local storage, and a
// hardware exception (a Unix signal in Wine) caught in 32-bit code and resumed there. It prints
// one line and exits 0 when all of it holds.
#include <windows.h>

#include <cstdio>

namespace {

constexpr int ThreadCount = 4;

// Two fields of the 32-bit TEB, read through %fs as Windows code does: NT_TIB.Self (0x18) and
// ClientId.UniqueThread (0x24).
void* TebSelf() {
    void* self;
    asm volatile("movl %%fs:0x18, %0" : "=r"(self));
    return self;
}

DWORD TebThreadId() {
    DWORD id;
    asm volatile("movl %%fs:0x24, %0" : "=r"(id));
    return id;
}
DWORD g_tls_index = TLS_OUT_OF_INDEXES;
volatile LONG g_recovered = 0;

// Where a faulting thread goes on: the handler points its EIP here. Nothing of the faulting
// frame is used again, so the thread ends here.
void __stdcall Recovered() {
    InterlockedIncrement(&g_recovered);
    ExitThread(GetCurrentThreadId() == TebThreadId() ? 0 : 1);
}

LONG CALLBACK OnAccessViolation(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    info->ContextRecord->Eip = reinterpret_cast<DWORD>(&Recovered);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Each thread: its TEB's own thread ID, a TLS value of its own, then a read of address 0.
DWORD WINAPI Worker(void* parameter) {
    const auto* teb = static_cast<const NT_TIB*>(TebSelf());
    if (teb->Self != teb || GetCurrentThreadId() != TebThreadId())
        return 2;
    TlsSetValue(g_tls_index, parameter);
    Sleep(10); // the other threads set theirs meanwhile
    if (TlsGetValue(g_tls_index) != parameter)
        return 3;
    volatile int* nowhere = nullptr;
    return static_cast<DWORD>(*nowhere); // resumed in Recovered
}

} // namespace

int main() {
    g_tls_index = TlsAlloc();
    if (g_tls_index == TLS_OUT_OF_INDEXES || !AddVectoredExceptionHandler(1, OnAccessViolation)) {
        std::printf("wine probe: no TLS index or exception handler\n");
        return 1;
    }
    HANDLE threads[ThreadCount];
    for (int i = 0; i < ThreadCount; ++i) {
        threads[i] = CreateThread(nullptr, 0, Worker, reinterpret_cast<void*>(i + 1), 0, nullptr);
        if (!threads[i]) {
            std::printf("wine probe: CreateThread failed (%lu)\n", GetLastError());
            return 1;
        }
    }
    WaitForMultipleObjects(ThreadCount, threads, TRUE, INFINITE);
    int failures = 0;
    for (HANDLE thread : threads) {
        DWORD code = 1;
        GetExitCodeThread(thread, &code);
        failures += code != 0;
        CloseHandle(thread);
    }
    if (failures != 0 || g_recovered != ThreadCount) {
        std::printf("wine probe: %d of %d threads failed, %ld recovered from their fault\n",
                    failures, ThreadCount, static_cast<long>(g_recovered));
        return 1;
    }
    std::printf("wine probe: %d threads, each with its own TEB and TLS, each resumed after a "
                "fault\n",
                ThreadCount);
    return 0;
}
