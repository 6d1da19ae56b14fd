/*
 * Turns two recorded strings into the player's folder, asking the caller's callback which files
 * exist. Each record gives a folder, directly or through the program its command line runs, and
 * that folder is then probed for the player's program. The first record that passes ends the
 * search; failing that, the first that gave a folder is reported without the player.
 */
#include "player_location.h"

namespace {

constexpr std::u16string_view ProgramSuffix = u".exe";

bool IsCommandLineBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool EndsWithIgnoringCase(std::u16string_view s, std::u16string_view suffix) {
    // The size test must come first, or the subtraction would wrap for a text shorter than the
    // suffix.
    return s.size() >= suffix.size() &&
           SameAsciiFileName({s.data() + s.size() - suffix.size(), suffix.size()}, suffix);
}

// `full` can hold a path even when the result is false, so a caller that gives up has to clear it.
bool FileThere(std::u16string_view path, FileExists exists, void* context, PlayerText& full) {
    return FullPlayerPath(u"", path, full) == PathResult::Done && exists(context, full.text);
}

// A record's folder, and whether the player is in it; false when it names no full path.
bool FolderOf(PlayerRecord record, std::u16string_view value, FileExists exists, void* context,
              PlayerLocation& out) {
    out.record = record;
    out.hasPlayer = false;
    if (record == PlayerRecord::WinampKey) {
        if (FullPlayerPath(u"", value, out.folder) != PathResult::Done) {
            return false;
        }
    } else {
        PlayerText program;
        if (!ProgramOfCommandLine(value, exists, context, program) ||
            !ParentOfPlayerPath(program.View(), out.folder)) {
            return false;
        }
    }
    PlayerText player;
    out.hasPlayer =
        FullPlayerPath(out.folder.View(), PlayerProgramName, player) == PathResult::Done &&
        exists(context, player.text);
    return true;
}

} // namespace

bool ProgramOfCommandLine(std::u16string_view line, FileExists exists, void* context,
                          PlayerText& program) {
    program.Clear();
    while (!line.empty() && IsCommandLineBlank(line[0])) {
        line.remove_prefix(1);
    }
    if (!line.empty() && line[0] == u'"') {
        // A missing closing quote takes the rest of the line. Existence is not checked here, as
        // the quotes already settle where the path ends.
        std::size_t close = 1;
        while (close < line.size() && line[close] != u'"') {
            ++close;
        }
        return FullPlayerPath(u"", {line.data() + 1, close - 1}, program) == PathResult::Done;
    }
    // Longest first: in `C:\a.exe b.exe` the ends tried are 14, then 8. Stopping at the suffix's
    // length keeps `end` from wrapping below zero.
    for (std::size_t end = line.size(); end >= ProgramSuffix.size(); --end) {
        const std::u16string_view candidate(line.data(), end);
        if ((end == line.size() || IsCommandLineBlank(line[end])) &&
            EndsWithIgnoringCase(candidate, ProgramSuffix) &&
            FileThere(candidate, exists, context, program)) {
            return true;
        }
    }
    program.Clear();
    return false;
}

void LocatePlayer(std::u16string_view winampKey, std::u16string_view uninstallString,
                  FileExists exists, void* context, PlayerLocation& out) {
    const struct {
        PlayerRecord record;
        std::u16string_view value;
    } records[] = {
        {PlayerRecord::WinampKey, winampKey},
        {PlayerRecord::UninstallString, uninstallString},
    };
    // FolderOf overwrites `out` for each record, even one it rejects, so the first folder without
    // the player is kept here and copied back after the loop.
    PlayerLocation stale;
    stale.record = PlayerRecord::None;
    stale.folder.Clear();
    for (const auto& r : records) {
        if (r.value.empty() || !FolderOf(r.record, r.value, exists, context, out)) {
            continue;
        }
        if (out.hasPlayer) {
            return;
        }
        if (stale.record == PlayerRecord::None) {
            stale.record = out.record;
            stale.folder.Set(out.folder.View());
        }
    }
    out.record = stale.record;
    out.hasPlayer = false;
    if (stale.record == PlayerRecord::None) {
        out.folder.Clear();
    } else {
        out.folder.Set(stale.folder.View());
    }
}
