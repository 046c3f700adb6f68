// Module service, Win32 implementation.
