// WideText service, Win32 implementation.
