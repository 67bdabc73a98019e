/* uemf_walk.c: reads an EMF or a placeable WMF file with libUEMF (Debian's libuemf-dev) and
 * prints what it finds: every record passed through the library's safety checks, the record
 * count, and the header fields. Used by make_readings.sh only; CI never runs it.
 * Build: cc -o uemf_walk uemf_walk.c -luemf */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uemf.h>
#include <uemf_safe.h>
#include <uwmf.h>

/* Loads a whole metafile into one buffer, walks it record by record and prints counts and header
   fields. main chooses the walker from the first two bytes, and frees the buffer that slurp
   returned. A walker stops at the first record that fails its check, without printing totals. The
   exit status is 0 for a complete walk with exactly one end record, 1 for a failed walk and 2 for
   a wrong argument count or an unreadable or too short file. */
static char *slurp(const char *path, size_t *size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return NULL;
    fseek(f, 0, SEEK_END);
    *size = (size_t)ftell(f);
    fseek(f, 0, SEEK_SET);
    char *bytes = malloc(*size);
    if (fread(bytes, 1, *size, f) != *size) {
        fclose(f);
        return NULL;
    }
    fclose(f);
    return bytes;
}

static int walk_emf(const char *bytes, size_t size)
{
    size_t at = 0;
    int records = 0, texts = 0, eof = 0;
    /* A record needs 8 bytes for its type and size. A tail of 1 to 7 bytes ends the loop with at
       below size, which the final test reports as failure. */
    while (at + 8 <= size) {
        const U_EMR *record = (const U_EMR *)(bytes + at);
        /* The minimum of 8 keeps the walk moving, since a size of 0 would loop forever. The bounds
           test comes before the library call, which reads the record's body. */
        if (record->nSize < 8 || at + record->nSize > size || !U_emf_record_safe(bytes + at)) {
            printf("emf record %d at %zu fails the safety check\n", records, at);
            return 1;
        }
        if (record->iType == U_EMR_EXTTEXTOUTW)
            ++texts;
        if (record->iType == U_EMR_EOF)
            ++eof;
        ++records;
        at += record->nSize;
    }
    const U_EMRHEADER *header = (const U_EMRHEADER *)bytes;
    printf("emf records %d texts %d eof %d bytes %u declared_records %u\n", records, texts, eof,
           header->nBytes, header->nRecords);
    printf("emf frame %d %d %d %d signature 0x%08X\n", header->rclFrame.left,
           header->rclFrame.top, header->rclFrame.right, header->rclFrame.bottom,
           header->dSignature);
    return at == size && eof == 1 ? 0 : 1;
}

static int walk_wmf(const char *bytes, size_t size)
{
    U_WMRPLACEABLE placeable;
    U_WMRHEADER header;
    const char *limit = bytes + size;
    const int headerSize = wmfheader_get(bytes, limit, &placeable, &header);
    if (headerSize <= 0) {
        printf("wmf header rejected\n");
        return 1;
    }
    printf("wmf placeable key 0x%08X dst %d %d %d %d inch %u checksum 0x%04X\n", placeable.Key,
           placeable.Dst.left, placeable.Dst.top, placeable.Dst.right, placeable.Dst.bottom,
           placeable.Inch, placeable.Checksum);
    const char *at = bytes + headerSize;
    int records = 0, texts = 0, eof = 0;
    while (at < limit) {
        /* A length of 0 means a rejected record; stopping here also keeps the loop from standing
           still. */
        const size_t length = U_WMRRECSAFE_get(at, limit);
        if (!length) {
            printf("wmf record %d fails the safety check\n", records);
            return 1;
        }
        /* The function code follows the 32-bit size, low byte first. The casts stop a signed char
           from spreading its sign bit. */
        const unsigned function = (unsigned char)at[4] | (unsigned char)at[5] << 8;
        if (function == 0x0A32)
            ++texts;
        if (function == 0)
            ++eof;
        ++records;
        at += length;
    }
    printf("wmf records %d texts %d eof %d objects %u\n", records, texts, eof, header.nObjects);
    return eof == 1 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    size_t size = 0;
    char *bytes = slurp(argv[1], &size);
    if (!bytes || size < 8)
        return 2;
    /* These are the first two bytes of the placeable key in file order. A WMF without that key
       goes to the EMF walker. */
    const int placeable = (unsigned char)bytes[0] == 0xD7 && (unsigned char)bytes[1] == 0xCD;
    const int result = placeable ? walk_wmf(bytes, size) : walk_emf(bytes, size);
    free(bytes);
    return result;
}
