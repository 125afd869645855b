CREATE TABLE IF NOT EXISTS "OVO2"."D_SANTEI"
(
    "ID" bigint NOT NULL,
    "DTE" timestamp with time zone NOT NULL,
    "JKBN" integer,
    "BYOCD" character varying(10) COLLATE pg_catalog."default",
    CONSTRAINT "D_SANTEI_pkey" PRIMARY KEY ("ID", "DTE")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."D_SANTEI"
    IS '算定データ';
