// Tests of the Module platform service.
