/*
 * Exports the library's public symbols when building it, imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(STEERLINK_LIBRARY)
#define STEERLINK_EXPORT Q_DECL_EXPORT
#else
#define STEERLINK_EXPORT Q_DECL_IMPORT
#endif
