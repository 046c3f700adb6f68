/* HostMain.c - calls every function of the installed library's C interface, from C, and checks
 * the answers it gives on the sample drawings (samples/, described by the .json beside each).
 * Usage: ptiolite_c_host SAMPLES_FOLDER */
#include <PtIOLiteC.h>

#include <stdio.h>
#include <string.h>

static int failures = 0;

/* Only counts and prints, never exits. An argument such as facts->opened is evaluated before the
   call, so a pointer must be tested by the caller first. */
static void check(int ok, const char* what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

/* A path or text as the interface takes it: the ASCII text widened unit by unit. */
#define TEXT_UNITS 1024
/* Wrapping the array in a struct lets widen return it by value, so no path here needs to be
   allocated or freed. */
typedef struct Text {
    PtIOLiteChar units[TEXT_UNITS];
} Text;

/* Joins the two parts without adding a separator, which is why the sample names passed in start
   with a slash. A result too long for the array is cut short without any report. */
static Text widen(const char* folder, const char* name) {
    Text text;
    size_t at = 0;
    const char* parts[2];
    size_t i;
    parts[0] = folder;
    parts[1] = name;
    for (i = 0; i < 2; ++i) {
        const char* c;
        /* Stops at 1023 units, leaving the last one for the terminator. Once the folder has filled
           the array, the name adds nothing. */
        for (c = parts[i]; *c != 0 && at + 1 < TEXT_UNITS; ++c)
            text.units[at++] = (PtIOLiteChar)(unsigned char)*c;
    }
    text.units[at] = 0;
    return text;
}

/* Whether the units hold exactly the ASCII text and its terminator. */
static int same(const PtIOLiteChar* units, uint32_t length, const char* ascii) {
    uint32_t i;
    /* The length excludes the terminator, so units[length] must be the zero. The lengths are
       compared first, so a wrong length returns before it is used as an index. */
    if (length != strlen(ascii) || units[length] != 0)
        return 0;
    for (i = 0; i < length; ++i)
        if (units[i] != (PtIOLiteChar)(unsigned char)ascii[i])
            return 0;
    return 1;
}

static void forgemontSample(const char* samples) {
    const Text path = widen(samples, "/forgemont.qdr");
    PtIOLiteChar text[64];
    uint32_t length = 0;
    int32_t answer = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    PtIOLiteValue value;
    PtIOLiteResult result;

    /* Two results come back from each query: the return value says whether the call itself worked,
       and answer holds the yes or no about the drawing. */
    check(PtIOLite_IsPlotraneExtension(path.units, &answer) == PTIOLITE_OK && answer == 1,
          "IsPlotraneExtension");
    check(PtIOLite_IsForgemontQdrFile(path.units, &answer) == PTIOLITE_OK && answer == 1,
          "IsForgemontQdrFile");

    result = PtIOLite_GetForgemontFileVersion(path.units, &answer, &major, &minor, text, 64,
                                              &length);
    check(result == PTIOLITE_OK && answer == 1 && major == 12 && minor == 3 &&
              same(text, length, "12.3.0.0007"),
          "GetForgemontFileVersion 12.3.0.0007");
    /* Too small by one unit: nothing written, the length told. */
    text[0] = 'x';
    /* The version has 11 characters and needs 12 units with its terminator, so a capacity of 11 is
       the largest that must still be refused. The length comes back as 11, without the terminator,
       so a caller has to allocate one unit more. The 'x' shows whether the buffer was touched. */
    result = PtIOLite_GetForgemontFileVersion(path.units, &answer, &major, &minor, text, 11,
                                              &length);
    check(result == PTIOLITE_ERROR_BUFFER_TOO_SMALL && length == 11 && text[0] == 'x',
          "GetForgemontFileVersion into a buffer too small");

    result = PtIOLite_GetForgemontAppInfoPropertyText(path.units, 258, &answer, text, 64, &length);
    check(result == PTIOLITE_OK && answer == 1 && same(text, length, "Forgemont Designer 12"),
          "GetForgemontAppInfoPropertyText 258");

    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 258, &answer, &value, text, 64,
                                                  &length);
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_STRING &&
              same(text, length, "Forgemont Designer 12"),
          "GetForgemontAppInfoProperty 258, text");
    /* A null buffer of capacity 0 is accepted here and below because these properties are not
       strings and have no text to return. */
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 300, &answer, &value, NULL, 0,
                                                  &length);
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_INT &&
              value.intValue == -42,
          "GetForgemontAppInfoProperty 300, int -42");
    /* 4000000000 is above the signed 32-bit maximum of 2147483647, so this fails if the value
       passes through a signed type. */
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 301, &answer, &value, NULL, 0,
                                                  &length);
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_UINT &&
              value.uintValue == 4000000000u,
          "GetForgemontAppInfoProperty 301, uint 4000000000");
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 302, &answer, &value, NULL, 0,
                                                  &length);
    /* 2.5 has an exact binary form, so comparing with == needs no tolerance. */
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_DOUBLE &&
              value.doubleValue == 2.5,
          "GetForgemontAppInfoProperty 302, double 2.5");
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 303, &answer, &value, NULL, 0,
                                                  &length);
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_BOOL &&
              value.boolValue == 1,
          "GetForgemontAppInfoProperty 303, bool true");
    /* The seconds depend on the time zone the text is read in; the kind does not. */
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 304, &answer, &value, NULL, 0,
                                                  &length);
    check(result == PTIOLITE_OK && answer == 1 && value.kind == PTIOLITE_KIND_TIME,
          "GetForgemontAppInfoProperty 304, date-time");
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 999, &answer, &value, NULL, 0,
                                                  &length);
    /* The value still held the date-time from the call before, so the empty kind proves that an
       absent property overwrites it. This differs from withoutBlock, where the value must stay as
       it was. */
    check(result == PTIOLITE_OK && answer == 0 && value.kind == PTIOLITE_KIND_EMPTY,
          "GetForgemontAppInfoProperty 999, absent: empty");
}

static void marlinSample(const char* samples) {
    const Text path = widen(samples, "/marlin.qdr");
    PtIOLiteChar marker[64];
    uint32_t length = 0;
    int32_t answer = 0;
    int32_t beforeDot = -1;
    int32_t afterDot = -1;
    const PtIOLiteResult result = PtIOLite_IsMarlinQdrFile(path.units, &answer, marker, 64,
                                                           &length, &beforeDot, &afterDot);
    check(result == PTIOLITE_OK && answer == 1 && same(marker, length, "Marlin Works") &&
              beforeDot == 4 && afterDot == 2,
          "IsMarlinQdrFile: Marlin Works, 4.2");
    /* The answer was 1 after the call above, so reading 0 shows that this call wrote it. */
    check(PtIOLite_IsForgemontQdrFile(path.units, &answer) == PTIOLITE_OK && answer == 0,
          "IsForgemontQdrFile of the Marlin drawing");
}

/* Drawings without a block to read: false, and the variant left as it was. */
static void withoutBlock(const char* samples, const char* name) {
    const Text path = widen(samples, name);
    /* Starts at 1 so that a false answer has to be written by the call. The 77s work the other way
       round: they must survive, showing that a false answer leaves the other outputs alone. */
    int32_t answer = 1;
    uint32_t major = 77;
    uint32_t minor = 77;
    uint32_t length = 77;
    PtIOLiteChar text[64];
    PtIOLiteValue value;
    PtIOLiteResult result;
    char what[128];

    /* The label is built again before each check, because all three share the one buffer. */
    snprintf(what, sizeof what, "IsForgemontQdrFile of %s", name);
    check(PtIOLite_IsForgemontQdrFile(path.units, &answer) == PTIOLITE_OK && answer == 0, what);
    result = PtIOLite_GetForgemontFileVersion(path.units, &answer, &major, &minor, text, 64,
                                              &length);
    snprintf(what, sizeof what, "GetForgemontFileVersion of %s writes nothing", name);
    check(result == PTIOLITE_OK && answer == 0 && major == 77 && minor == 77 && length == 77,
          what);
    /* Gives the value a kind and number that the call must not disturb; resetting it to empty
       would be caught just as a wrong property would. */
    memset(&value, 0, sizeof value);
    value.kind = PTIOLITE_KIND_INT;
    value.intValue = 5;
    result = PtIOLite_GetForgemontAppInfoProperty(path.units, 258, &answer, &value, text, 64,
                                                  &length);
    snprintf(what, sizeof what, "GetForgemontAppInfoProperty of %s leaves the value", name);
    check(result == PTIOLITE_OK && answer == 0 && value.kind == PTIOLITE_KIND_INT &&
              value.intValue == 5,
          what);
}

/* Everything at once: the facts of the Forgemont sample, released with one call. */
static void factsSample(const char* samples) {
    const Text path = widen(samples, "/forgemont.qdr");
    /* The order matters as well as the ids: the checks below rely on 258 being at index 0 and 300
       at index 2. */
    static const uint32_t ids[] = {258, 24004, 300, 301, 302, 303, 304};
    PtIOLiteFacts* facts = NULL;
    int listed = 1;
    uint32_t i;

    check(PtIOLite_GetQdrFileFacts(path.units, &facts) == PTIOLITE_OK && facts != NULL,
          "GetQdrFileFacts");
    /* The missing facts have been counted as a failure already, and everything after this reads
       through the pointer. */
    if (facts == NULL)
        return;
    check(facts->opened == 1 && facts->blockRead == 1 && facts->extension == 1 &&
              facts->forgemont == 1 && facts->marlin == 0,
          "GetQdrFileFacts: a Forgemont drawing, not Marlin");
    check(facts->fileVersion == 1 && facts->major == 12 && facts->minor == 3 &&
              same(facts->versionText, facts->versionTextLength, "12.3.0.0007"),
          "GetQdrFileFacts: version 12.3.0.0007");
    /* Comparing the counts first keeps the loop inside ids: 28 bytes / 4 bytes each = 7 entries.
       On a mismatch the loop does not run at all. */
    if (facts->propertyCount != sizeof ids / sizeof ids[0])
        listed = 0;
    for (i = 0; listed && i < facts->propertyCount; ++i)
        listed = facts->properties[i].id == ids[i];
    /* listed comes first so that entries 0 and 2 are read only once all seven are known to be
       there. */
    check(listed && facts->properties[0].value.kind == PTIOLITE_KIND_STRING &&
              same(facts->properties[0].text, facts->properties[0].textLength,
                   "Forgemont Designer 12") &&
              facts->properties[2].value.intValue == -42,
          "GetQdrFileFacts: the seven properties in the set's order");
    /* The count is tested before the first entry is read, so an empty list fails the check without
       being indexed. */
    check(facts->setGuidCount == 1 && facts->setGuids[0].Data1 == 0xDE84900Du,
          "GetQdrFileFacts: one set, Forgemont's");
    /* The texts, properties and set ids are reached through facts, so this has to come after the
       last check that reads them. */
    PtIOLite_FreeQdrFileFacts(facts);
}

static void guidAndArguments(void) {
    PtIOLiteGuid guid;
    /* 7 is neither yes nor no, so finding it afterwards shows that a refused call does not write
       an answer. */
    int32_t answer = 7;
    check(PtIOLite_GuidForgemontQDR(&guid) == PTIOLITE_OK && guid.Data1 == 0xDE84900Du &&
              guid.Data2 == 0x6D4B && guid.Data3 == 0x7345 && guid.Data4[0] == 0x89 &&
              guid.Data4[7] == 0x3F,
          "GuidForgemontQDR");
    check(PtIOLite_IsForgemontQdrFile(NULL, &answer) == PTIOLITE_ERROR_ARGUMENT && answer == 7,
          "a null path is an argument error");
}

/* No full library stands beside the installed one: the bridge reports failure everywhere. */
static void bridge(const char* samples) {
    const Text path = widen(samples, "/forgemont.qdr");
    /* The general failure HRESULT, E_FAIL. The constant does not fit a signed 32-bit integer, so
       the cast turns it into -2147467259, the form in which hresult is returned. */
    const int32_t fail = (int32_t)0x80004005u;
    /* Its own address serves as a handy non-null start, so that the null expected below must have
       been written by the call. */
    void* module = &module;
    void* storage = NULL;
    void* bitmap = NULL;
    void* palette = NULL;
    PtIOLiteTextList* dependents = NULL;
    int32_t hresult = 0;

    check(PtIOLite_LoadFullLibrary(&module) == PTIOLITE_OK && module == NULL,
          "LoadFullLibrary without a full library");
    /* PTIOLITE_OK only says that the C call was carried out; the bridge's own failure arrives in
       hresult. Both are checked, as the first alone would look like success. */
    check(PtIOLite_OpenRootStorage(path.units, 0, &storage, &hresult) == PTIOLITE_OK &&
              hresult == fail,
          "OpenRootStorage");
    /* Cleared before each further call, since the failure code left by the last one would
       otherwise pass the next check by itself. */
    hresult = 0;
    check(PtIOLite_ForceCommit(path.units, storage, &hresult) == PTIOLITE_OK && hresult == fail,
          "ForceCommit");
    hresult = 0;
    /* Even on failure the call hands over a list, empty but not null, and the caller has to
       release it. */
    check(PtIOLite_GetQdrDependents(path.units, 0, &dependents, &hresult) == PTIOLITE_OK &&
              hresult == fail && dependents != NULL && dependents->count == 0,
          "GetQdrDependents");
    PtIOLite_FreeTextList(dependents);
    hresult = 0;
    check(PtIOLite_GetQdrPreviewBitmap(path.units, &bitmap, &palette, &hresult) == PTIOLITE_OK &&
              hresult == fail,
          "GetQdrPreviewBitmap");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ptiolite_c_host SAMPLES_FOLDER\n");
        return 2;
    }
    /* Each group builds its own path and shares nothing but the failure count, so the groups can
       be reordered or run alone. */
    forgemontSample(argv[1]);
    marlinSample(argv[1]);
    /* The same checks run on all three names, so each must give PTIOLITE_OK with a false answer
       instead of an error code. */
    withoutBlock(argv[1], "/older.qdr");
    withoutBlock(argv[1], "/damaged.qdr");
    withoutBlock(argv[1], "/no such drawing.qdr");
    factsSample(argv[1]);
    guidAndArguments();
    bridge(argv[1]);
    printf("%d failed\n", failures);
    /* Any number of failures gives 1; 2 is kept for a wrong command line. */
    return failures == 0 ? 0 : 1;
}
