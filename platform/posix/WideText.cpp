// WideText service, POSIX implementation.
