// Tests of the WideText platform service.
