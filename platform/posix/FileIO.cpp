// FileIO service, POSIX implementation.
