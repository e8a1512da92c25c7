// Preloaded into the real game by the move sound's end-to-end test: logs every gain and
// pitch the game gives an OpenAL source, with the time, then passes the call on. The test
// reads the move sound's volume from this log, from outside the program.
#define _GNU_SOURCE
#include <AL/al.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*SourcefFunction)(ALuint, ALenum, ALfloat);

static SourcefFunction next;
static FILE* logFile;

// Before the program's own code runs, so its threads find both ready.
__attribute__((constructor)) static void openLog(void) {
    next = (SourcefFunction)dlsym(RTLD_NEXT, "alSourcef");
    const char* path = getenv("VELKARO_GAIN_LOG");
    if (path) logFile = fopen(path, "w");
    if (logFile) setvbuf(logFile, NULL, _IOLBF, 0);
}

void alSourcef(ALuint source, ALenum param, ALfloat value) {
    if (logFile && (param == AL_GAIN || param == AL_PITCH)) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        fprintf(logFile, "%lld.%09ld %u %s %.6f\n", (long long)now.tv_sec, now.tv_nsec, source,
                param == AL_GAIN ? "gain" : "pitch", (double)value);
    }
    if (next) next(source, param, value);
}
