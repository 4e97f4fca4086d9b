# The R half of the cluster test: a batch of sweeps and an ensemble through future.batchtools on the
# Slurm the test started, one job per chunk of sweeps and per block of draws, against the same batch
# and ensemble run sequentially on this machine. Submits 8 jobs.
#   Rscript batch_on_slurm.R OUT TEMPLATE
args <- commandArgs(trailingOnly = TRUE)
out <- args[[1L]]
template <- args[[2L]]
suppressPackageStartupMessages(library(fennow))

grid <- data.frame(species = c("pike", "perch", "carp", "zander"), licences = c(5, 2.5, 7, 4),
                   scenario_type = c(0, 1, 0, 0), stringsAsFactors = FALSE)
future::plan(future::sequential)
here <- fennow_batch(grid, output_dir = file.path(out, "sequential"), progress = FALSE)

future::plan(future.batchtools::batchtools_slurm, template = template, workers = 4,
             resources = list(cpus.per.task = 1, time = "00:05:00"))
started <- Sys.time()
slurm <- fennow_batch(grid, output_dir = file.path(out, "slurm"), chunk_size = 1, progress = FALSE)
seconds <- as.numeric(Sys.time() - started, units = "secs")
future::plan(future::sequential)

if (!identical(as.data.frame(slurm), as.data.frame(here))) stop("the Slurm batch differs from the sequential one")
for (i in seq_len(nrow(grid))) {
  if (!identical(slurm$sweeps[[i]]$details, here$sweeps[[i]]$details)) stop("row ", i, "'s detail tables differ")
}
cat(sprintf("R: %d sweeps in %d Slurm jobs through future.batchtools (%.1f s), identical to sequential\n",
            nrow(grid), nrow(grid), seconds))

regulations <- data.frame(name = c("today", "slot"), min_size_cm = c(45, 50), max_size_cm = c(NA, 80), bag = c(3, 3))
uncertainty <- paste0('{"biology.growthIncrement": {"dist": "lognormal", "cv": 0.1},',
                      ' "angling.catchability": {"dist": "lognormal", "cv": 0.2},',
                      ' "recruitment": {"sd": 0.3, "autocorrelation": 0.5}}')
ensemble <- function(...) {
  fennow_ensemble(regulations, uncertainty = uncertainty, draws = 24, seed = 11, targets = "B_B0 >= 0.4",
                  progress = FALSE, ...)
}
here <- ensemble()
future::plan(future.batchtools::batchtools_slurm, template = template, workers = 4,
             resources = list(cpus.per.task = 1, time = "00:05:00"))
started <- Sys.time()
slurm <- ensemble(chunk_size = 6)
seconds <- as.numeric(Sys.time() - started, units = "secs")
future::plan(future::sequential)
if (!identical(slurm, here)) stop("the ensemble from Slurm differs from the one run on this machine")
cat(sprintf("R: an ensemble of 24 draws in 4 Slurm jobs through future.batchtools (%.1f s), identical to one run\n",
            seconds))
