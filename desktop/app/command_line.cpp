#include "desktop/app/command_line.h"
#include "desktop/instance/instance_link.h"
#include "desktop/start/bounds.h"
#include "desktop/translate.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace desktop {

int parse_command_line(int& argc, char**& argv, command_line& wanted)
{
    gboolean version = FALSE, background = FALSE, quit = FALSE, alone = FALSE, edit = FALSE, import = FALSE,
             json = FALSE, selection = FALSE;
    const GOptionEntry entries[] = {
        {"background", 0, 0, G_OPTION_ARG_NONE, &background,
         N_("Stay running without a window and keep the next dialog ready, so that 'zembra' shows it at once"),
         nullptr},
        {"quit", 0, 0, G_OPTION_ARG_NONE, &quit,
         N_("End the Zembra running in the background (exits 0 also when none runs, and 1 when it does not "
            "answer)"),
         nullptr},
        {"edit", 0, 0, G_OPTION_ARG_NONE, &edit,
         N_("Open your own page of engines in the desktop's editor for it, first copying the default page there "
            "if you have none; the next dialog shows it"),
         nullptr},
        {"import-engines", 0, 0, G_OPTION_ARG_NONE, &import,
         N_("Add the search engines of your browsers (Firefox, Chromium, Chrome, Brave, Vivaldi, Edge) and KDE's web "
            "shortcuts to your own page, or those of the OpenSearch description FILE given after it, leaving out "
            "those the page has; tells what was added and skipped"),
         nullptr},
        {"json", 0, 0, G_OPTION_ARG_NONE, &json, N_("With --import-engines, tell it as JSON"), nullptr},
        {"selection", 0, 0, G_OPTION_ARG_NONE, &selection,
         N_("Open the dialog with the text selected in another program (else the clipboard's) as the phrase, all "
            "of it selected, so that Enter searches it and typing replaces it"),
         nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, N_("Show the program's version and exit"), nullptr},
        {"alone", 0, G_OPTION_FLAG_HIDDEN, G_OPTION_ARG_NONE, &alone, "Show a dialog of its own", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    // The context's texts (the parameter, the summary, the options) are
    // looked up in the program's catalogue, GLib's and GTK's in theirs, so
    // that the whole help is in the user's language.
    // TRANSLATORS: the words to search for; the summary below names them.
    GOptionContext* context = g_option_context_new(N_("[PHRASE…]"));
    g_option_context_set_translation_domain(context, "zembra");
    g_option_context_set_summary(context,
                                 N_("Opens the search dialog, with the words of PHRASE joined by spaces in its phrase "
                                    "box (put -- before a phrase that starts with '-'). A second start brings the open "
                                    "dialog to the front. With a Zembra running in the background (--background), the "
                                    "dialog it keeps ready shows."));
    g_option_context_add_main_entries(context, entries, "zembra");
    // GTK's options are taken, but the display is not opened yet: --help
    // and --version need none.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    const char* conflict = nullptr;
    if (background + quit + edit + import > 1)
        conflict = translate(N_("--background, --quit, --edit and --import-engines exclude each other"));
    else if (json && !import)
        conflict = translate(N_("--json goes with --import-engines"));
    else if (import && argc > 2 + (argc > 1 && std::strcmp(argv[1], "--") == 0))
        conflict = translate(N_("--import-engines reads one file at most"));
    if (!parsed || conflict) {
        std::fprintf(stderr, translate(N_("%s: %s\nTry '%s --help' for more information.\n")), g_get_prgname(),
                     error ? error->message : conflict, g_get_prgname());
        g_clear_error(&error);
        return 2;
    }
    if (version) {
        std::printf("%s %s\n", g_get_prgname(), ZEMBRA_VERSION);
        return 0;
    }
    wanted.background = background;
    wanted.quit = quit;
    wanted.alone = alone;
    wanted.edit = edit;
    wanted.import_engines = import;
    wanted.json = json;
    if (import) {
        // A file name is bytes, taken as it was given.
        const int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
        if (first < argc)
            wanted.import_file = argv[first];
        return -1;
    }
    wanted.selection = selection;
    // The parser leaves the "--" that ends the options; it is not a word.
    // A phrase too long for the dialog is refused before it is made valid,
    // joined or sent anywhere; the exact count is of the phrase made.
    const std::size_t words_bytes = handover::phrase_bytes(argv + 1, argv + argc);
    if (words_bytes <= handover::longest_phrase_bytes)
        wanted.phrase = handover::phrase_from_words(argv + 1, argv + argc);
    if (words_bytes > handover::longest_phrase_bytes || wanted.phrase.size() > handover::longest_phrase_bytes) {
        std::fprintf(stderr, "%s: %s\n", g_get_prgname(),
                     handover::phrase_too_long_text(std::max(words_bytes, wanted.phrase.size())).c_str());
        return 2;
    }
    return -1;
}

} // namespace desktop
