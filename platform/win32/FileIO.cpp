// FileIO service, Win32 implementation.
