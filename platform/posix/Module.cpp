// Module service, POSIX implementation.
