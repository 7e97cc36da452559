// STUB: replaced by the real EXM operations.
void callmend_stub() {}
