// gimbalctl catalogue add|check|keygen|sign: the release catalogue made,
// checked and signed by the tool that reads it.
//   add CATALOGUE FILE... [--notes-en TEXT] [--notes-zh TEXT]
//   check CATALOGUE [--trust KEY.pub]
//   keygen [NAME]            NAME (secret) and NAME.pub; catalogue-key by default
//   sign CATALOGUE --key SECRET
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "apps/gimbalctl/cli.h"
#include "apps/gimbalctl/command_line.h"
#include "apps/gimbalctl/path_checks.h"
#include "apps/gimbalctl/release_chooser.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/catalogue_file.h"
#include "core/catalogue/catalogue_keys.h"
#include "core/crypto/ed25519.h"
#include "core/files/utf8_path.h"
#include "core/files/whole_file.h"
#include "core/firmware/firmware_loader.h"
#include "core/res/string_table.h"

namespace gimbalctl {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultKeyName = "catalogue-key";
// Shared by Keygen and Sign, which both give up before touching any file when Ed25519 is missing.
constexpr std::string_view kUnavailable =
    "signatures are not available in this build (no Ed25519 in its system libraries)";

// A view, not a copy: `text` must outlive the span and stay unchanged while it is used.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// UTC keeps the date independent of the machine's time zone. The text is 10 characters for a
// four-digit year, so 16 bytes hold it with its terminator.
std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite orders: result first here, time
    // first in gmtime_r.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The log's words for a file the loader refuses, on one line.
std::string LoaderReason(const gimbal::FirmwareLoadResult& loaded) {
    if (loaded.outcome == gimbal::LoadOutcome::file_error)
        return std::string(gimbal::fixed_text::kFileOpenError) +
               (loaded.reason.empty() ? "" : " (" + loaded.reason + ")");
    const gimbal::StringId id = loaded.outcome == gimbal::LoadOutcome::too_large
                                    ? gimbal::StringId::file_too_large
                                    : gimbal::StringId::illegal_file;
    std::string text(gimbal::LoadString(id, gimbal::Language::English));
    std::string line;
    // Folds the message onto one line: carriage returns vanish, a line break becomes a space, and
    // a space is dropped at the start or after another space. So "a\r\n b" gives "a b": the break
    // adds the space and the one before b is skipped.
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    return line;
}

// `file`'s name as seen from the catalogue's folder; empty when it is not
// inside that folder.
std::string NameInFolder(const std::string& catalogue, const std::string& file) {
    std::error_code ec;
    // Both paths are made absolute and have links and dots resolved before they are compared, so
    // two spellings of one folder match. The weak form also accepts a path whose last parts do not
    // exist yet.
    const fs::path folder =
        fs::weakly_canonical(fs::absolute(gimbal::PathFromUtf8(catalogue), ec).parent_path(), ec);
    const fs::path target = fs::weakly_canonical(fs::absolute(gimbal::PathFromUtf8(file), ec), ec);
    if (ec) return {};
    const fs::path relative = target.lexically_relative(folder);
    // With the catalogue in /rel, the file /rel/v2/a.bin gives "v2/a.bin" and is accepted, while
    // /other/a.bin gives "../other/a.bin" and is refused by its first part. The relative path is
    // empty when none can be formed, as between two Windows drives.
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return {};
    std::string name = gimbal::Utf8FromPath(relative);
    // Names are stored with forward slashes, so a catalogue made on Windows lists a file as one
    // made elsewhere would.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The action word is still operands[0], so the catalogue is operands[1] and the files start at 2;
// that is why three operands are the least. Releases are gathered in `added`, merged into the
// catalogue in memory, and written out in a single replacement.
int Add(const CatalogueOptions& options, Io& io) {
    const std::vector<std::string>& operands = options.operands;
    if (operands.size() < 3) return UsageError(io, "catalogue add takes CATALOGUE FILE...");
    if (!options.key.empty() || !options.trust.empty())
        return UsageError(io, "catalogue add takes no --key or --trust");
    const std::string& path = operands[1];

    gimbal::Catalogue catalogue;
    std::error_code ec;
    // A missing catalogue is no error: `catalogue` stays as constructed and the command creates
    // the file. One that exists must parse, or it would be replaced by a list without its old
    // releases.
    const bool exists = fs::exists(gimbal::PathFromUtf8(path), ec);
    if (exists) {
        std::string text;
        if (std::string error = gimbal::ReadWholeFile(path, gimbal::kMaxCatalogueBytes, text);
            !error.empty()) {
            io.err << "gimbalctl: " << error << "\n";
            return kExitFailed;
        }
        gimbal::CatalogueParse parsed = gimbal::ParseCatalogue(text);
        if (!parsed.catalogue) {
            io.err << "gimbalctl: " << path << ": " << parsed.error << "; nothing written\n";
            return kExitFailed;
        }
        catalogue = std::move(*parsed.catalogue);
    }

    // Every file is loaded before anything is written: one refusal writes nothing.
    std::vector<gimbal::CatalogueRelease> added;
    // Taken once before the loop, so all releases of one run carry the same date even if midnight
    // passes meanwhile.
    const std::string today = TodayUtc();
    for (std::size_t i = 2; i < operands.size(); ++i) {
        const std::string& file = operands[i];
        if (const std::string why = FirmwareFileRefusal(file); !why.empty()) {
            io.err << "gimbalctl: " << why << "; nothing written\n";
            return kExitBadFile;
        }
        const std::string name = NameInFolder(path, file);
        if (name.empty()) {
            io.err << "gimbalctl: " << file << " is not inside the catalogue's folder; nothing "
                   << "written\n";
            return kExitBadFile;
        }
        const gimbal::FirmwareLoadResult loaded = gimbal::ReadFirmwareFile(file);
        if (!loaded.ok()) {
            io.err << "gimbalctl: " << file << ": " << LoaderReason(loaded)
                   << "; nothing written\n";
            return kExitBadFile;
        }
        gimbal::CatalogueRelease release = gimbal::ReleaseOf(name, *loaded.firmware);
        // An empty hash is how a failed SHA-256 shows. It is a fault of the system and not of the
        // file, hence kExitFailed and not kExitBadFile.
        if (release.sha256.empty()) {
            io.err << "gimbalctl: " << file << ": the system could not compute its SHA-256\n";
            return kExitFailed;
        }
        release.date = today;
        // The notes belong to the whole run: each file named in one command gets the same texts.
        release.notes_en = options.notes_en;
        release.notes_zh = options.notes_zh;
        added.push_back(std::move(release));
    }
    for (gimbal::CatalogueRelease& release : added) gimbal::AddRelease(catalogue, release);
    if (std::string error = gimbal::ReplaceFileAtomically(path, gimbal::CatalogueText(catalogue));
        !error.empty()) {
        io.err << "gimbalctl: " << error << "\n";
        return kExitFailed;
    }
    for (const gimbal::CatalogueRelease& r : added)
        io.out << "added " << r.file << ": kind " << gimbal::KindText(r.kind) << ", hardware "
               << gimbal::VersionText(r.hardware) << ", firmware "
               << gimbal::VersionText(r.firmware) << ", " << r.size << " bytes, sha256 " << r.sha256
               << "\n";
    // Sign covers the catalogue's exact bytes, so the rewrite has just outdated any existing
    // signature. This is only a warning; the releases were added and the status stays kExitOk.
    if (fs::exists(gimbal::PathFromUtf8(gimbal::SignaturePathOf(path)), ec))
        io.err << "gimbalctl: " << gimbal::SignaturePathOf(path)
               << " no longer matches the catalogue: sign it again\n";
    return kExitOk;
}

// Reads the catalogue, with its signature when a trusted key is given, then loads each listed
// release. Options that belong to the other actions are refused instead of silently ignored.
int Check(const CatalogueOptions& options, Io& io) {
    if (options.operands.size() != 2) return UsageError(io, "catalogue check takes CATALOGUE");
    if (!options.key.empty() || !options.notes_en.empty() || !options.notes_zh.empty())
        return UsageError(io, "catalogue check takes only --trust");
    const std::string& path = options.operands[1];
    // Stays empty without --trust, and ReadCatalogue is then asked for no particular signer. A key
    // that was asked for but could not be read ends the command, so the check never falls back to
    // an unsigned one.
    std::optional<gimbal::Ed25519PublicKey> key;
    if (!options.trust.empty()) {
        key = ReadTrustedKey(io, options.trust);
        if (!key) return kExitFailed;
    }
    const gimbal::CatalogueRead read = gimbal::ReadCatalogue(path, key);
    if (!read.catalogue) {
        io.err << "gimbalctl: " << read.error << "\n";
        return kExitFailed;
    }
    // Faults are counted and the loop goes on, so one run names every release that fails to load.
    // A single fault is enough for kExitFailed, and the summary line is then left out.
    int faults = 0;
    for (const gimbal::CatalogueRelease& release : read.catalogue->releases) {
        const gimbal::ReleaseLoad load = gimbal::LoadRelease(path, release);
        if (load.firmware) continue;
        io.err << "gimbalctl: " << load.error << "\n";
        ++faults;
    }
    if (faults != 0) return kExitFailed;
    io.out << path << ": " << read.catalogue->releases.size() << " releases, every file as listed"
           << (read.signature_verified ? ", signature verified" : "") << "\n";
    return kExitOk;
}

int Keygen(const CatalogueOptions& options, Io& io) {
    if (options.operands.size() > 2) return UsageError(io, "catalogue keygen takes one NAME");
    if (!gimbal::Ed25519Available()) {
        io.err << "gimbalctl: " << kUnavailable << "\n";
        return kExitFailed;
    }
    const std::string secret_path =
        options.operands.size() == 2 ? options.operands[1] : std::string(kDefaultKeyName);
    const std::string public_path = secret_path + ".pub";
    std::error_code ec;
    // Both names are tested before either file is written, so a leftover .pub alone also stops the
    // command and no half of an existing pair is replaced.
    for (const std::string& path : {secret_path, public_path})
        if (fs::exists(gimbal::PathFromUtf8(path), ec)) {
            io.err << "gimbalctl: " << path << " exists; a key is never overwritten\n";
            return kExitFailed;
        }
    const auto seed = gimbal::Ed25519NewSeed();
    // No seed gives no key, so the one test below covers both steps, and `*seed` has a value once
    // it has passed.
    const auto key = seed ? gimbal::Ed25519PublicOf(*seed) : std::nullopt;
    if (!key) {
        io.err << "gimbalctl: the system gave no random bytes for a key\n";
        return kExitFailed;
    }
    // The secret file goes first: if writing it fails, no public key is left behind without its
    // secret. The flag in each tuple tells ReplaceFileAtomically which of the two files is the
    // secret one.
    for (const auto& [path, text, secret] :
         {std::tuple{secret_path, gimbal::SecretKeyText(*seed), true},
          std::tuple{public_path, gimbal::PublicKeyText(*key), false}})
        if (std::string error = gimbal::ReplaceFileAtomically(path, text, secret); !error.empty()) {
            io.err << "gimbalctl: " << error << "\n";
            return kExitFailed;
        }
    io.out << "secret key: " << secret_path << "\npublic key: " << public_path << "\n";
    return kExitOk;
}

// Works through the key file, then the catalogue, and writes only at the end, so a bad key or an
// unreadable catalogue leaves an earlier signature file as it was.
int Sign(const CatalogueOptions& options, Io& io) {
    if (options.operands.size() != 2) return UsageError(io, "catalogue sign takes CATALOGUE");
    if (options.key.empty()) return UsageError(io, "catalogue sign needs --key SECRET");
    if (!gimbal::Ed25519Available()) {
        io.err << "gimbalctl: " << kUnavailable << "\n";
        return kExitFailed;
    }
    const std::string& path = options.operands[1];
    std::string key_text;
    if (std::string error = gimbal::ReadWholeFile(options.key, 4096, key_text); !error.empty()) {
        io.err << "gimbalctl: " << error << "\n";
        return kExitFailed;
    }
    const auto seed = gimbal::ParseSecretKey(key_text);
    if (!seed) {
        io.err << "gimbalctl: " << options.key << ": not a secret key file\n";
        return kExitFailed;
    }
    std::string text;
    if (std::string error = gimbal::ReadWholeFile(path, gimbal::kMaxCatalogueBytes, text);
        !error.empty()) {
        io.err << "gimbalctl: " << error << "\n";
        return kExitFailed;
    }
    // Only a catalogue the tools can read is worth a signature.
    if (const gimbal::CatalogueParse parsed = gimbal::ParseCatalogue(text); !parsed.catalogue) {
        io.err << "gimbalctl: " << path << ": " << parsed.error << "; not signed\n";
        return kExitFailed;
    }
    // The signature is made over the text as read from disk, not over the parsed catalogue written
    // out again. Any later change to the file, even in its spacing, therefore needs a new
    // signature.
    const auto signature = gimbal::Ed25519Sign(*seed, AsBytes(text));
    const std::string sig_path = gimbal::SignaturePathOf(path);
    if (!signature) {
        io.err << "gimbalctl: " << kUnavailable << "\n";
        return kExitFailed;
    }
    // The signature lives in a file of its own, at the path Add also looks for; the catalogue
    // itself is not touched.
    if (std::string error =
            gimbal::ReplaceFileAtomically(sig_path, gimbal::SignatureText(*signature));
        !error.empty()) {
        io.err << "gimbalctl: " << error << "\n";
        return kExitFailed;
    }
    io.out << "signature: " << sig_path << "\n";
    return kExitOk;
}

}  // namespace

// Each action gets the options whole, with its own name still at the front of the operands, and
// checks their number and the options it accepts itself. No operand at all gives an empty action,
// which has its own message.
int RunCatalogue(const CatalogueOptions& options, Io& io) {
    const std::string action = options.operands.empty() ? std::string() : options.operands.front();
    if (action == "add") return Add(options, io);
    if (action == "check") return Check(options, io);
    if (action == "keygen") return Keygen(options, io);
    if (action == "sign") return Sign(options, io);
    if (action.empty()) return UsageError(io, "catalogue needs add, check, keygen or sign");
    return UsageError(io, "unknown catalogue action '" + action + "' (add, check, keygen, sign)");
}

}  // namespace gimbalctl
