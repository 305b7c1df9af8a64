/* A C program over the C interface: for each deal on the command line, one
 * line with its table and par (dealer North, nobody vulnerable) in the JSON
 * of ddsolve table, or "error: " and the message for a deal that cannot be
 * solved. Exits 1 when a call fails in a way it should not. */
#include <ddsolve.h>
#include <stdio.h>
#include <string.h>

static const char* const kSeats[4] = {"N", "E", "S", "W"};
static const char* const kStrains[5] = {"S", "H", "D", "C", "NT"};

int main(int argc, char** argv) {
  dds_solver* solver = dds_solver_new(0);
  if (!solver) return 1;
  int failed = 0;
  for (int i = 1; i < argc; i++) {
    dds_table table;
    dds_par par;
    const dds_status status = dds_table_pbn(solver, argv[i], &table);
    if (status == DDS_BAD_DEAL) {
      printf("error: %s\n", dds_message(solver));
      continue;
    }
    if (status != DDS_OK || dds_table_par(&table, DDS_NORTH, DDS_VUL_NONE, &par) != DDS_OK ||
        dds_message(solver)[0] != '\0') {
      failed = 1;
      continue;
    }
    printf("{");
    for (int seat = 0; seat < 4; seat++) {
      printf("%s\"%s\":{", seat ? "," : "", kSeats[seat]);
      for (int strain = 0; strain < 5; strain++)
        printf("%s\"%s\":%d", strain ? "," : "", kStrains[strain], table.tricks[seat][strain]);
      printf("}");
    }
    printf("} {\"score\":%d,\"contracts\":[", par.score);
    for (int c = 0; c < par.contract_count; c++) printf("%s\"%s\"", c ? "," : "", par.contracts[c]);
    printf("]}\n");
  }
  dds_solver_free(solver);
  return failed;
}
