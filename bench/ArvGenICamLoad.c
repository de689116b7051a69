/* The peer's side of the GenICam load benchmark: loads one file with Aravis's
 * arv_gc_new as many times as asked and prints the median time of one load.
 *   arv_bench_genicam_load FILE [ROUNDS]
 * Output: "aravis <median ms> <nodes>" on one line, for scripts/bench-genicam-load. */
#include <arv.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int CompareDoubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* The feature nodes below this one (enumeration entries sit below their enumeration). */
static unsigned CountFeatureNodes(ArvDomNode* parent) {
    unsigned count = 0;
    for (ArvDomNode* n = arv_dom_node_get_first_child(parent); n;
         n = arv_dom_node_get_next_sibling(n)) {
        if (ARV_IS_GC_FEATURE_NODE(n)) {
            count += 1 + CountFeatureNodes(n);
        }
    }
    return count;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc == 3 ? atoi(argv[2]) : 20;
    if (rounds < 1 || rounds > 10000) {
        fprintf(stderr, "ROUNDS must lie in 1..10000\n");
        return 2;
    }
    gchar* xml = NULL;
    gsize size = 0;
    GError* error = NULL;
    if (!g_file_get_contents(argv[1], &xml, &size, &error)) {
        fprintf(stderr, "cannot read %s: %s\n", argv[1], error->message);
        return 1;
    }
    double* times = calloc((size_t)rounds, sizeof *times);
    unsigned nodes = 0;
    for (int i = 0; i < rounds; ++i) {
        const double start = NowMs();
        ArvGc* gc = arv_gc_new(NULL, xml, size);
        times[i] = NowMs() - start;
        if (!gc || !arv_gc_get_node(gc, "Root")) {
            fprintf(stderr, "Aravis did not load %s\n", argv[1]);
            return 1;
        }
        if (i == 0) {
            /* Counted outside the timing: the elements Aravis made feature nodes of. */
            for (ArvDomNode* n = arv_dom_node_get_first_child(ARV_DOM_NODE(gc)); n;
                 n = arv_dom_node_get_next_sibling(n)) {
                nodes += CountFeatureNodes(n);
            }
        }
        g_object_unref(gc);
    }
    qsort(times, (size_t)rounds, sizeof *times, CompareDoubles);
    printf("aravis %.3f %u\n", times[rounds / 2], nodes);
    free(times);
    g_free(xml);
    return 0;
}
