// Built only by the layering tests, against one layer's library: the header named by
// WRONG_WAY_HEADER belongs to a layer that this one must not use, so the include must not resolve.
#include WRONG_WAY_HEADER
