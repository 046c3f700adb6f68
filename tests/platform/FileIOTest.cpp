// Tests of the FileIO platform service.
