/*
 * Builds the playthrough report while the game runs. start snapshots the variables and sorts the
 * named steps. afterStep, called after every process step, turns room changes, new speech lines,
 * chosen dialogue rows and reached named steps into timeline entries, and turns variable changes
 * into table rows. Each entry carries the step its picture should show; pictureWanted and
 * pictureDue tell the frame loop when to draw, and takePicture fills entries in order from
 * firstWaiting_. finish renders everything into index.html, converting game text from Windows-1252
 * and escaping it for HTML.
 */
#include "app/play_report.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/png_writer.h"
#include "app/state_dump.h"
#include "world/lookup.h"
#include "world/text.h"

namespace fs = std::filesystem;

namespace tessaly {

namespace {

// A long run must not fill the disk or the memory: past these the report says what it
// left out.
constexpr int kMaxPictures = 1000;
// consoleLine keeps no more lines once this many are held.
constexpr size_t kMaxLogLines = 100000;
// watchVariables stops adding rows at this count but still updates its snapshot.
constexpr size_t kMaxChanges = 100000;
constexpr size_t kMaxEntries = 20000;
// Speech fades in: its picture is taken once the line can be read.
constexpr int64_t kSpeechSettleSteps = 10;
// A chosen row is pictured two steps after the choice; a named step is pictured at the step its
// entry is made.
constexpr int64_t kChoiceSettleSteps = 2;
// Game time per step: 50 steps make one second, so seconds(125) gives "2.5".
constexpr double kStepsPerSecond = 50.0;

// Escapes the four characters that matter in text and double-quoted attributes. Other bytes pass
// through unchanged, so multi-byte UTF-8 stays intact.
std::string html(std::string_view utf8Text) {
    std::string out;
    out.reserve(utf8Text.size());
    for (char c : utf8Text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Game text (Windows-1252) for the page.
std::string gameText(const std::string& text) { return html(cp1252ToUtf8(text)); }

// Fixed notation with one decimal, e.g. 7 steps give "0.1" and 0 steps give "0.0".
std::string seconds(int64_t steps) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << double(steps) / kStepsPerSecond;
    return out.str();
}

// Console lines that tell the author of a problem.
bool isWarning(const std::string& line) {
    // Matching is by substring of the lowered line, so "Could not open x" matches "could not" and
    // "Errors" matches "error".
    static const char* const kMarkers[] = {"warning", "error",   "cannot",     "could not", "not found",
                                           "unknown", "does not", "not a valid", "failed",   "refused",
                                           "damaged", "too large", "missing"};
    // Lowering first makes the markers match whatever case the game or engine used.
    const std::string lower = toLower(line);
    return std::any_of(std::begin(kMarkers), std::end(kMarkers),
                       [&](const char* marker) { return lower.find(marker) != std::string::npos; });
}

// A flagged value shows as its quoted text. Otherwise the integer is shown unless the float
// differs from it: value 2 with floatValue 2.5 gives "2.5", while 2 with 2.0 gives "2".
std::string shownNumber(const Rgameint& v) {
    if (v.flag) return "\"" + v.text + "\"";
    std::string text = std::to_string(v.value);
    if (double(v.value) != v.floatValue) {
        std::ostringstream out;
        out << v.floatValue;
        text = out.str();
    }
    return text;
}

}  // namespace

// Writes an empty index.html as a probe, so an unwritable folder is reported before the game
// starts rather than at finish. An existing folder is not an error for create_directories.
std::optional<std::string> PlayReport::open(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path probe = dir / "index.html";
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (ec || !out) return dir.string() + ": the report folder cannot be written";
    // dir_ is set only once the probe succeeded.
    dir_ = dir;
    return std::nullopt;
}

// Snapshots the step and all variables so that later reports count only what changed after
// start-up.
void PlayReport::start(const Engine& engine, const std::vector<int64_t>& namedSteps) {
    namedSteps_ = namedSteps;
    // Sorting lets afterStep consume named steps with one forward index, nextNamed_.
    std::sort(namedSteps_.begin(), namedSteps_.end());
    startStep_ = engine.sim.stepCount;
    numbers_.assign(engine.numbers.begin(), engine.numbers.end());
    for (const RGamebool& b : engine.booleans) booleans_.push_back(b.value);
    // Makes the starting room the first timeline entry.
    watchRoom(engine);
}

void PlayReport::consoleLine(int64_t step, const std::string& line) {
    if (log_.size() < kMaxLogLines) log_.push_back({step, line});
}

void PlayReport::afterStep(const Engine& engine) {
    // Each step spent in a valid room adds one to that room's name. Rooms sharing a name share a
    // count, and steps between rooms count nowhere.
    if (engine.rooms.valid(engine.currentRoom)) ++roomSteps_[engine.rooms[engine.currentRoom].name];
    watchRoom(engine);
    watchSpeech(engine);
    watchChoice(engine);
    // Several named steps may be passed in one step, including ones at or before the start, so the
    // loop emits one entry for each; duplicates in the list give duplicate entries.
    while (nextNamed_ < namedSteps_.size() && namedSteps_[nextNamed_] <= engine.sim.stepCount)
        addEntry(engine, "step", "step " + std::to_string(namedSteps_[nextNamed_++]));
    watchVariables(engine);
    // A room's picture waits until the room is fully shown.
    for (size_t i = firstWaiting_; i < entries_.size(); ++i)
        if (entries_[i].pictureStep < 0 && entries_[i].kind == "room" && engine.screenState == "voll")
            entries_[i].pictureStep = engine.sim.stepCount + 1;
}

void PlayReport::addEntry(const Engine& engine, std::string kind, std::string text) {
    // Entries past kMaxEntries are dropped. Room entries start with pictureStep -1 until afterStep
    // sees the screen fully shown. A named-step entry is pictured at the step it is made in, not
    // at the named step.
    if (entries_.size() >= kMaxEntries) return;
    Entry entry;
    entry.step = engine.sim.stepCount;
    entry.kind = std::move(kind);
    entry.text = std::move(text);
    if (entry.kind == "speech") entry.pictureStep = entry.step + kSpeechSettleSteps;
    if (entry.kind == "choice") entry.pictureStep = entry.step + kChoiceSettleSteps;
    if (entry.kind == "step") entry.pictureStep = entry.step;
    entries_.push_back(std::move(entry));
}

// Between two rooms no room is current: the change counts once the new one is.
void PlayReport::watchRoom(const Engine& engine) {
    // lastRoom_ starts at -1, so the first valid room always yields an entry. Invalid rooms leave
    // lastRoom_ alone, so coming back to the same room after a gap adds no entry.
    if (engine.currentRoom == lastRoom_ || !engine.rooms.valid(engine.currentRoom)) return;
    lastRoom_ = engine.currentRoom;
    const std::string& name = engine.rooms[engine.currentRoom].name;
    roomOrder_.push_back(name);
    addEntry(engine, "room", name);
}

// The narrator's lines stand alone; a character's are led by its name.
void PlayReport::watchSpeech(const Engine& engine) {
    for (SpeechWatcher::Line& line : speech_.linesStarted(engine))
        addEntry(engine, "speech", line.speaker == kNarrator ? std::move(line.text) : line.speaker + ": " + line.text);
}

void PlayReport::watchChoice(const Engine& engine) {
    const Rtextmode& scene = engine.textmode;
    // An inactive scene counts as state 0. A choice is recorded only on the step the scene enters
    // state 3, not on every step it stays there.
    const int state = scene.active ? scene.machineState : 0;
    if (state == 3 && sceneState_ != 3) {
        const int chosen = scene.selectedChoice;
        // choiceTexts is indexed from 1; a selection outside 1..choiceCount records an empty text.
        std::string text = chosen >= 1 && chosen <= scene.choiceCount ? scene.choiceTexts[chosen] : std::string();
        if (!text.empty() && !engine.header.itemStyle) text.erase(0, 1);  // the row's digit
        addEntry(engine, "choice", text);
    }
    sceneState_ = state;
}

void PlayReport::watchVariables(const Engine& engine) {
    // Unnamed variables and rows past kMaxChanges are not listed. The snapshot is still updated,
    // so the same change is never reported twice.
    auto record = [this, &engine](const std::string& name, std::string before, std::string after) {
        if (changes_.size() < kMaxChanges && !name.empty())
            changes_.push_back({engine.sim.stepCount, name, std::move(before), std::move(after)});
    };
    size_t i = 0;
    for (const Rgameint& v : engine.numbers) {
        // Slots that appear after start are compared against a default Rgameint.
        if (i >= numbers_.size()) numbers_.emplace_back();
        Rgameint& known = numbers_[i++];
        // All four fields are compared, so a change only in floatValue or text is recorded even
        // when value stays the same.
        if (v.value == known.value && v.floatValue == known.floatValue && v.flag == known.flag && v.text == known.text)
            continue;
        record(v.name, shownNumber(known), shownNumber(v));
        known = v;
    }
    i = 0;
    for (const RGamebool& b : engine.booleans) {
        // New boolean slots start at false, so a new slot that is true reports a change from
        // false.
        if (i >= booleans_.size()) booleans_.push_back(false);
        if (booleans_[i] != b.value) record(b.name, booleans_[i] ? "true" : "false", b.value ? "true" : "false");
        booleans_[i++] = b.value;
    }
}

// Entries with pictureStep -1, rooms not yet fully shown, are never ready.
bool PlayReport::entryReady(const Engine& engine, const Entry& entry) const {
    return entry.pictureStep >= 0 && engine.sim.stepCount >= entry.pictureStep;
}

bool PlayReport::pictureWanted(const Engine& engine) const {
    // Only the oldest waiting entry decides. A later entry that is already due waits behind an
    // earlier room entry with no pictureStep yet.
    if (firstWaiting_ >= entries_.size() || pictureCount_ >= kMaxPictures) return false;
    const Entry& next = entries_[firstWaiting_];
    // The frame before the picture is drawn too: a frame with screen effects shows the
    // scene the previous frame drew.
    return next.pictureStep >= 0 && engine.sim.stepCount + 1 >= next.pictureStep;
}

bool PlayReport::pictureDue(const Engine& engine) const {
    // Same test as pictureWanted without the one-step lead, so it is true only on the step the
    // picture must show.
    return firstWaiting_ < entries_.size() && pictureCount_ < kMaxPictures &&
           entryReady(engine, entries_[firstWaiting_]);
}

void PlayReport::takePicture(const Engine& engine, int width, int height, const std::vector<uint8_t>& rgba) {
    // A file is written at most once per step, and all entries due then share it. ++pictureCount_
    // runs before the write, so a failed write still uses a number and counts toward kMaxPictures.
    if (engine.sim.stepCount != lastPictureStep_) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%04d.png", ++pictureCount_);
        if (auto error = writePng(dir_ / name, width, height, rgba)) {
            consoleLine(engine.sim.stepCount, *error);
            // An empty name makes the entries filled below show "(no picture)".
            lastPicture_.clear();
        } else {
            lastPicture_ = name;
        }
        lastPictureStep_ = engine.sim.stepCount;
    }
    // Every ready entry from firstWaiting_ on takes the current picture. Its pictureStep is reset
    // to the step actually shown, which may be later than asked for.
    while (firstWaiting_ < entries_.size() && entryReady(engine, entries_[firstWaiting_])) {
        entries_[firstWaiting_].picture = lastPicture_;
        entries_[firstWaiting_++].pictureStep = engine.sim.stepCount;
    }
}

// Rewrites the probe file from open. The stream is checked after flush, so a failed open or write
// is reported with the file name.
std::optional<std::string> PlayReport::finish(const Engine& engine) {
    const fs::path file = dir_ / "index.html";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << page(engine);
    out.flush();
    if (!out) return file.string() + ": the report cannot be written";
    return std::nullopt;
}

std::string PlayReport::page(const Engine& engine) const {
    // Counts from start, so start-up steps are not part of the total.
    const int64_t steps = engine.sim.stepCount - startStep_;
    const auto warnings = std::count_if(log_.begin(), log_.end(), [](const LogLine& l) { return isWarning(l.text); });
    const auto count = [this](std::string_view kind) {
        return std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.kind == kind; });
    };
    std::ostringstream o;
    // Falls back to the game folder when the game has no name.
    const std::string title = "Playthrough of " + gameText(engine.gameName.empty() ? engine.gameDir : engine.gameName);
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << title << "</title>\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<style>\n"
      << "body{font-family:sans-serif;margin:0 auto;max-width:72em;padding:1em;color:#222;background:#fafafa}\n"
      << "h2{border-bottom:1px solid #ccc}\ntable{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .6em;"
         "text-align:left}\n"
      << ".timeline{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:1em}\n"
      << ".entry{background:#fff;border:2px solid #ddd;padding:.4em;max-width:34em}\n"
      << ".entry.current{border-color:#1a6fd0;box-shadow:0 0 .5em #1a6fd0}\n"
      << ".entry img{max-width:100%;height:auto;image-rendering:pixelated;display:block}\n"
      << ".kind{font-weight:bold;text-transform:uppercase;font-size:.8em;margin-right:.4em}\n"
      << ".step{color:#666;margin-right:.4em}\n.log{font-family:monospace;padding-left:0;list-style:none}\n"
      << ".log .warning{background:#fff1c2;color:#7a4b00;font-weight:bold}\npre{background:#fff;border:1px solid #ccc;"
         "padding:.6em;overflow:auto;max-height:40em}\n"
      << "</style>\n</head>\n<body>\n<header>\n<h1>" << title << "</h1>\n<p id=\"summary\">" << steps << " steps ("
      << seconds(steps) << " s of game time), " << roomOrder_.size() << " room visits, " << count("speech")
      << " speech lines, " << count("choice") << " dialogue choices, <a href=\"#log\">" << warnings
      << " warnings</a>.</p>\n"
      << "<nav><a href=\"#timeline\">Timeline</a> | <a href=\"#rooms\">Rooms</a> | <a href=\"#variables\">Variables</a>"
         " | <a href=\"#log\">Console log</a> | <a href=\"#final\">Final state</a></nav>\n</header>\n";

    o << "<section id=\"timeline\">\n<h2>Timeline</h2>\n<p>Keys: <kbd>j</kbd> or <kbd>&rarr;</kbd> next picture, "
         "<kbd>k</kbd> or <kbd>&larr;</kbd> previous, <kbd>Home</kbd> and <kbd>End</kbd> first and last.</p>\n"
         "<ol class=\"timeline\">\n";
    // Ids run entry-1, entry-2 and so on; the script below finds entries by these ids and by the
    // URL hash.
    int index = 0;
    for (const Entry& e : entries_) {
        const std::string text = gameText(e.text);
        o << "<li class=\"entry " << e.kind << "\" id=\"entry-" << ++index << "\" tabindex=\"-1\" data-step=\"" << e.step
          << "\">\n<figure>\n";
        // All pictures are sized to the display, whatever size the saved frame has.
        if (!e.picture.empty())
            o << "<img src=\"" << e.picture << "\" alt=\"Step " << e.pictureStep << ": " << text << "\" width=\""
              << engine.displayWidth << "\" height=\"" << engine.displayHeight << "\">\n";
        else
            o << "<p class=\"nopicture\">(no picture)</p>\n";
        o << "<figcaption><span class=\"step\">step " << e.step << "</span><span class=\"kind\">" << e.kind
          << "</span><span class=\"text\">" << text << "</span></figcaption>\n</figure>\n</li>\n";
    }
    o << "</ol>\n";
    // Shown once either cap is reached, not only the one that was hit.
    if (entries_.size() >= kMaxEntries || pictureCount_ >= kMaxPictures)
        o << "<p>The timeline stops at " << kMaxEntries << " entries and " << kMaxPictures << " pictures.</p>\n";
    o << "</section>\n";

    o << "<section id=\"rooms\">\n<h2>Rooms</h2>\n<p>Visited in this order: ";
    for (size_t i = 0; i < roomOrder_.size(); ++i) o << (i ? " &rarr; " : "") << gameText(roomOrder_[i]);
    o << "</p>\n<table>\n<thead><tr><th>Room</th><th>Steps</th><th>Seconds</th></tr></thead>\n<tbody>\n";
    // std::map orders these rows by room name; visit order is in the line above.
    for (const auto& [room, roomSteps] : roomSteps_)
        o << "<tr><td>" << gameText(room) << "</td><td>" << roomSteps << "</td><td>" << seconds(roomSteps)
          << "</td></tr>\n";
    o << "</tbody>\n</table>\n</section>\n";

    o << "<section id=\"variables\">\n<h2>Variables changed</h2>\n";
    if (changes_.empty()) o << "<p>No variable changed.</p>\n";
    else {
        o << "<table>\n<thead><tr><th>Step</th><th>Variable</th><th>Before</th><th>After</th></tr></thead>\n<tbody>\n";
        for (const Change& c : changes_)
            o << "<tr><td>" << c.step << "</td><td>" << gameText(c.name) << "</td><td>" << gameText(c.before)
              << "</td><td>" << gameText(c.after) << "</td></tr>\n";
        o << "</tbody>\n</table>\n";
    }
    o << "</section>\n";

    o << "<section id=\"log\">\n<h2>Console log</h2>\n<ol class=\"log\">\n";
    for (const LogLine& line : log_)
        o << "<li" << (isWarning(line.text) ? " class=\"warning\"" : "") << "><span class=\"step\">" << line.step
          << "</span>" << gameText(line.text) << "</li>\n";
    o << "</ol>\n</section>\n";

    // The state JSON is escaped but not converted with gameText.
    o << "<section id=\"final\">\n<h2>Final state</h2>\n<pre>" << html(stateToJson(engine).dump(2)) << "</pre>\n</section>\n";

    // The script keeps one highlighted entry and moves it with j, k or the arrow keys, clamping at
    // both ends. It ignores keys pressed with Alt, Ctrl or Meta and writes the entry's id into the
    // URL hash with replaceState. On load it shows the entry the hash names, so a link to #entry-N
    // opens on that picture.
    o << R"(<script>
(function () {
  var entries = Array.prototype.slice.call(document.querySelectorAll('.timeline .entry'));
  var current = -1;
  function show(i) {
    if (!entries.length) return;
    i = Math.max(0, Math.min(entries.length - 1, i));
    if (current >= 0) entries[current].classList.remove('current');
    current = i;
    entries[i].classList.add('current');
    entries[i].focus();
    entries[i].scrollIntoView({block: 'center'});
    history.replaceState(null, '', '#' + entries[i].id);
  }
  document.addEventListener('keydown', function (event) {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var moves = {ArrowRight: 1, j: 1, ArrowLeft: -1, k: -1};
    if (event.key in moves) show(current + moves[event.key]);
    else if (event.key === 'Home') show(0);
    else if (event.key === 'End') show(entries.length - 1);
    else return;
    event.preventDefault();
  });
  entries.forEach(function (entry, i) { entry.addEventListener('click', function () { show(i); }); });
  var start = entries.findIndex(function (e) { return '#' + e.id === location.hash; });
  if (start >= 0) show(start);
})();
</script>
</body>
</html>
)";
    return o.str();
}

}  // namespace tessaly
