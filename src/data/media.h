// Media pools and extraction of media files from the game's archives into data/temp.
#pragma once

#include <string>
#include <string_view>

#include "platform/archive.h"
#include "world/engine.h"

namespace tessaly {

enum class MediaPool { images, sounds, music, movies };

// Extension (with its leading ".") of a media name, or empty when the pool has no entry.
// Images are searched in entries up to imageSlotCount, sounds up to soundCount.
std::string mediaExtension(const Engine& engine, MediaPool pool, std::string_view name);

// Extracts every entry of gameDir/data/<archiveName> matching the pattern into
// gameDir/data/temp with the current archive password. Failures are logged to the
// console (never with the password) and return false.
bool extractMedia(Engine& engine, const std::string& archiveName, const std::string& pattern);

// What one extraction from the named archive may write: no entry larger than its use can
// need (a picture no larger than the decoders read), and a bound on the whole run.
ExtractLimits mediaExtractLimits(std::string_view archiveName);

// Extension (lower case, without ".") that a pool stores for a file name: the last three
// characters, or with the four-letter rule (movie pool, music pool of versions 1.1 and
// 1.2) the last four unless the fourth character from the end is "."; of these, only what
// follows a "." ("xm" for "theme.xm").
std::string poolExtension(std::string_view fileName, bool fourLetterRule);

// Is a music pool extension (lower case, without ".") that of a tracker module?
bool isModuleExtension(std::string_view extension);

// Does the game's music pool name a tracker module?
bool hasModuleMusic(const Engine& engine);

}  // namespace tessaly
