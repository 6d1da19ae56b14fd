// The host's clock for rendering in real time.
#pragma once

// Milliseconds from an arbitrary start, from QueryPerformanceCounter: steady and finer than a
// microsecond, where GetTickCount moves in steps of 10 to 16 ms.
double ClockMs();
