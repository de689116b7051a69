/*
 * Makes KvGigEVisionDevice known only as an incomplete type, enough for pointers and references to
 * it.
 */
#pragma once
struct KvGigEVisionDevice;
